#pragma once
// The script engine for the life of a process: started with the drawing scripts installed, so
// that every drawing runs its macros on the engine; undone in the reverse order. The program
// and the developer tool hold one from start to end, tests for as long as they need it.

class TProgramScripts {
public:
    TProgramScripts();
    ~TProgramScripts();
    TProgramScripts(const TProgramScripts&) = delete;
    TProgramScripts& operator=(const TProgramScripts&) = delete;
};
