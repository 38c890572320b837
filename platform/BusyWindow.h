#pragma once
// The busy window of long work on the main thread (a macro that runs on): shown after the work
// has taken a while, with a button that asks the work to stop; while it is shown the other
// windows take no input. The work calls ProcessInput now and then so that the button can be
// pressed. The program installs services over Qt; without them nothing is shown.

#include <QString>
#include <functional>
#include <memory>

class TBusyWindow {
public:
    virtual ~TBusyWindow() = default;
};

class TBusyServices {
public:
    virtual ~TBusyServices() = default;
    // Shows the window with the text and a button of the caption that calls onStop; it goes
    // when the result is destroyed.
    virtual std::unique_ptr<TBusyWindow> ShowBusy(const QString& text, const QString& stopCaption,
                                                  std::function<void()> onStop) = 0;
    // Lets the windows process the input that waits.
    virtual void ProcessInput() = 0;
};

// The installed services (not owned), or nullptr. Main thread only.
TBusyServices* BusyServices();
void SetBusyServices(TBusyServices* services);
