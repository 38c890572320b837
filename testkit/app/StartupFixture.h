#pragma once
// Start-up in a test: the folders of TStartupFolders set in the environment, scripted UI
// services, a fake printer list; and the globals always freed at the end of the test.

#include "FakePrinterList.h"
#include "Globals.h"
#include "StartupFolders.h"

#include "UIServices.h"

#include <gtest/gtest.h>

class StartupTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(Folders.IsValid());
        for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "ONDASCHEMA_DATA"})
            FSaved.push_back({name, qEnvironmentVariableIsSet(name), qgetenv(name)});
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(Folders.ConfigHome()));
        qputenv("XDG_DATA_HOME", QFile::encodeName(Folders.DataHome()));
        qputenv("ONDASCHEMA_DATA", QFile::encodeName(Folders.ProgramData()));
        SetUIServices(&UI);
    }
    void TearDown() override {
        if (GlobalsExist()) ShutDown(nullptr, true);
        SetUIServices(nullptr);
        for (const TSaved& saved : FSaved) {
            if (saved.WasSet)
                qputenv(saved.Name, saved.Value);
            else
                qunsetenv(saved.Name);
        }
    }

    // Start-up with the fake printers: one printer "Office" with the papers of Papers.
    void StartUp() {
        auto printers = OnePrinter(Papers);
        InitializeGlobals(TStartupOptions{printers.get()});
        Printers = std::move(printers);
    }

    TStartupFolders Folders;
    std::vector<TrpPaper> Papers{PaperLetter, PaperA4Small, PaperA4};
    std::unique_ptr<TFakePrinterList> Printers;
    TScriptedUIServices UI;

private:
    struct TSaved {
        const char* Name;
        bool WasSet;
        QByteArray Value;
    };
    std::vector<TSaved> FSaved;
};
