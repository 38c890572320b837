#pragma once
// What a headless run of the program's model needs around it and the program has no part for:
// UI services that record every message shown (with its message number) and answer as a
// cautious user would, the objects the start-up routine would have made, and the host that
// gives a project's sheets their drawings off-screen.

#include "DxfPictureSource.h"
#include "Impostazioni.h"
#include "Progetto.h"
#include "SheetDrawing.h"
#include "UIServices.h"

#include <QString>
#include <functional>
#include <memory>
#include <vector>

class TDispositivo;
class TListLibrerie;
class TListValuta;
class TLocale;
class TProgettoFile;

// One message the model showed.
struct TShownMessage {
    TMsgKind Kind = TMsgKind::Information;
    // The number of the message text it was made from; -1 when no text matches.
    int Number = -1;
    QString Text;
    // The device the message is about, where the model named one while it was shown; not
    // owned (it stands as long as its project).
    const TDispositivo* Device = nullptr;
};

// UI services that keep every message shown and answer as a cautious user would: Cancel when
// offered, else No, else OK; input boxes and forms are cancelled.
class TRecordingUIServices : public TUIServices {
public:
    TMsgResult MessageBox(TMsgKind kind, const QString& caption, const QString& text,
                          TMsgButtons buttons) override;
    void ShowMessage(const QString& text) override;
    bool InputBox(const QString& caption, const QString& prompt, QString& value) override;
    int ShowForm(TFormData& form) override;

    const std::vector<TShownMessage>& Shown() const { return FShown; }
    // ": " and the text of the last message shown after the first `since`, on one line (its
    // line breaks made spaces), to end a line of the tool's; empty when none was shown.
    QString LastShown(size_t since = 0) const;
    // Asked, for each message shown from now on, which device it is about (none: no device).
    void SetSubject(std::function<const TDispositivo*()> subject) { FSubject = std::move(subject); }

private:
    void Record(TMsgKind kind, const QString& text);

    std::vector<TShownMessage> FShown;
    std::function<const TDispositivo*()> FSubject;
};

// The number of the message whose text, with every placeholder ("<ARTICOLO>", ...) standing for
// any text, gives text; the longest such text when several do; else that of its first line (a
// message with its reason below it); -1 when none does.
int MessageNumberOf(const QString& text);

// What the start-up routine would have made, for the lifetime of the object: the settings of a
// first start (ports coloured by level against the maker's recommended limits), the
// localisation read from the program's data folder, and the recording UI services. The objects
// that were installed before come back afterwards.
class THeadlessEnvironment {
public:
    THeadlessEnvironment();
    ~THeadlessEnvironment();
    THeadlessEnvironment(const THeadlessEnvironment&) = delete;
    THeadlessEnvironment& operator=(const THeadlessEnvironment&) = delete;

    TImpostazioniGenerali& Settings() { return *FSettings; }
    const TListValuta& Currencies() const { return *FCurrencies; }
    TRecordingUIServices Messages;

private:
    std::unique_ptr<TListValuta> FCurrencies;
    std::unique_ptr<TImpostazioniGenerali> FSettings;
    std::unique_ptr<TLocale> FLocale;
    TImpostazioniGenerali* FSavedSettings = nullptr;
    TLocale* FSavedLocale = nullptr;
    TUIServices* FSavedServices = nullptr;
};

// The host of a project whose sheets are drawn off-screen, each on the schematic's sheet
// drawing; it shows no frame and records undo only when given a maker of undo actions.
class TDrawnSheetsHost : public TProjectHost {
public:
    TSheetDrawingFactory* SheetDrawings() override { return &FCads; }
    TUndoFactory* UndoFactory() override { return Undo; }
    // Not owned; nullptr records no undo.
    TUndoFactory* Undo = nullptr;
    TDxfPictureLoader* DxfPictureLoader() override { return &FDxfPictures; }

private:
    TSheetCadFactory FCads;
    TdiDXFPictureLoader FDxfPictures;
};

// A new project over the libraries, as the program makes one for drawing: one group with one
// sheet, its sheets drawn through the host (which must outlive it).
std::unique_ptr<TProgettoFile> NewDrawnProject(TListLibrerie& libraries, TDrawnSheetsHost& host);

// Calculates the project as its calculation view does (the first sheet that is no frozen copy
// made current, the driver showing its messages); true when it succeeded. Each message shown
// meanwhile is recorded with the device the driver was working on.
bool CalculateProject(TProgetto& project, TRecordingUIServices& messages);
