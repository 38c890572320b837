#pragma once
// What the program leaves to the operating system when it ends. Freeing a large project object
// by object took seconds at the program's end, although the system takes the whole memory back
// at once: the program's end first does what must be done (settings saved, files written and
// closed, temporary files removed) and hands the rest to LeaveToSystem, which keeps it to the end
// of the process, unfreed. What is kept stays reachable (leak checkers do not report it), and
// nothing of it runs again: no destructor of it is called, at exit or ever.

#include <memory>

namespace ProcessEnd {

// Keeps the object, unfreed, until the process ends. nullptr is ignored.
void LeaveToSystem(std::shared_ptr<const void> object);

template <class T> void LeaveToSystem(std::unique_ptr<T> object) {
    if (object) LeaveToSystem(std::shared_ptr<const void>(std::move(object)));
}

// How many objects were left so far (for tests).
int LeftCount();

} // namespace ProcessEnd
