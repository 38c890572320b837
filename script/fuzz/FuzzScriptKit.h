#pragma once
// What the script engine's fuzz targets share: the registries made once, dialogs and messages
// answered quietly, and a run under a budget.

#include "ScriptLibraries.h"
#include "ScriptProgram.h"
#include "UIServices.h"

class TQuietUIServices : public TUIServices {
public:
    TMsgResult MessageBox(TMsgKind, const QString&, const QString&, TMsgButtons) override { return TMsgResult::Cancel; }
    void ShowMessage(const QString&) override {}
    int MessageDialog(const TMessageDialog&) override { return 2; }
    bool InputBox(const QString&, const QString&, QString&) override { return false; }
    int ShowForm(TFormData&) override { return ModalResultCancel; }
};

inline void StartFuzzedEngine() {
    static const bool started = [] {
        ScriptStartup();
        static TQuietUIServices quiet;
        SetUIServices(&quiet);
        return true;
    }();
    (void)started;
}

// Runs a program's bytes under a budget; every failure must be one of the engine's errors.
inline void RunFuzzedProgram(const QByteArray& bytes) {
    TBinProg program(bytes);
    program.SetBudget(100000);
    program.Run();
}
