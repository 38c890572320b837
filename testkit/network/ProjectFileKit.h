#pragma once
// Project files for the tests of the project file, the embedded items and opened projects: the
// settings and scripted UI services, the kit's catalogue (sheetkit's library with the two sheet
// links and a connector), a host whose sheets have kit drawings, a temporary folder, and a
// project filled with every part its file holds.

#include "ProjectKit.h"

#include "DateTime.h"
#include "ProgettoFile.h"
#include "TestPoint.h"

#include <QDate>
#include <QFile>
#include <QTemporaryDir>

namespace projfilekit {

// The connector of the kit: fits ports of multiplicity 1.
inline void AddConnectorItem(TLibreria& library) {
    auto& group = static_cast<TGruppoDispositivi&>(library.DeviceGroups->Item(0));
    auto connector = catkit::MakeItem<TConnettoreLibreria>(QStringLiteral("CONN"));
    connector->Multiplicity = 1;
    group.Items->Add(std::move(connector));
    library.SetLibraryId(library.Guid, true);
}

// The project record as the project stands (no new save date).
inline QByteArray RecordOf(const TProgettoFile& project) {
    TMemoryStream out;
    project.WriteRecord(out);
    return out.Bytes();
}

// The catalogue, the host and a folder; new projects over the catalogue.
class TFileFixture {
public:
    TFileFixture() {
        projectkit::AddLinkItems(Catalogue.Library());
        AddConnectorItem(Catalogue.Library());
    }

    TListLibrerie& Libraries() { return Catalogue.Catalogue; }
    TScriptedUIServices& UI() { return Env.UI.UI; }
    QString Path(const QString& name) const { return Dir.filePath(name); }

    // A new project of one group with one sheet, with the kit's host.
    std::unique_ptr<TProgettoFile> NewProject() {
        return TProgettoFile::NewOrRecover({.Libraries = &Libraries(), .Host = &Host});
    }

    // The project read from bytes with these libraries (the kit's by default).
    std::unique_ptr<TProgettoFile> Read(const QByteArray& bytes, TListLibrerie* libraries = nullptr,
                                        IProgressSink* sink = nullptr) {
        TMemoryStream in(bytes);
        return TProgettoFile::LoadFromStream(
            {.Libraries = libraries ? libraries : &Libraries(), .Host = &Host, .Progress = sink},
            QStringLiteral("qmx"), in);
    }

    TDispositivo& Place(TFoglio& sheet, const QString& code, int32_t x = 100, int32_t y = 100,
                        bool label = true) {
        return sheetkit::Place(Catalogue, sheet, code, x, y, label);
    }
    TCavo& Join(TFoglio& sheet, TPuntoContatto& a, TPuntoContatto& b,
                const QString& code = QStringLiteral("RG6"), double length = 10,
                const std::vector<TPoint>& bends = {}) {
        return sheetkit::Join(Catalogue, sheet, a, b, code, length, bends);
    }

    // A source feeding a tap whose through output goes to a terminator, on the sheet; the tap's
    // input carries the kit's connector, its outlet a test point named testPoint.
    void DrawChain(TFoglio& sheet, const QString& testPoint) {
        TDispositivo& source = Place(sheet, QStringLiteral("SRC"), 100, 100);
        TDispositivo& tap = Place(sheet, QStringLiteral("TAP"), 300, 100);
        TDispositivo& end = Place(sheet, QStringLiteral("END"), 500, 100, false);
        Join(sheet, source.Points->Item(0), tap.Points->Item(0), QStringLiteral("RG6"), 12, {{250, 125}});
        Join(sheet, tap.Points->Item(1), end.Points->Item(0), QStringLiteral("RG11"), 7.5);
        tap.Points->Item(0).SetConnectorCode(QStringLiteral("CONN"));
        tap.Points->Item(0).SetConnectorLibrary(sheetkit::LibraryGuid);
        TParamTestPoint params;
        params.Name = testPoint;
        TTestPoint::Create(tap.Points->Item(2), params);
    }

    // A project with every part of the file: texts, currency, percentages and quote options;
    // a group with a sub-group, sheets with devices, cables, labels, connectors and test points
    // and a frozen copy; bills of materials on every level; price overrides, custom products
    // and activities.
    std::unique_ptr<TProgettoFile> FilledProject() {
        std::unique_ptr<TProgettoFile> p = NewProject();
        p->Name = QStringLiteral("Condominio Aurora");
        p->Description = QStringLiteral("Impianto TV\ncentralizzato");
        p->Author = QStringLiteral("Studio Rossi");
        p->Release = QStringLiteral("3");
        p->ThirdDate = 45001.25;
        p->OfferNumber = QStringLiteral("OF-12");
        p->OfferDate = 45100;
        p->OrderNumber = QStringLiteral("OR-7");
        p->OrderDate = 45120.5;
        p->Installation = QStringLiteral("Via Roma 1");
        p->Customer.Company = QStringLiteral("Aurora srl");
        p->Customer.Reference2EMail = QStringLiteral("info@aurora.example");
        p->Installer.Address = QStringLiteral("Via Po 2\nTorino");
        p->Financial.ProfitMargin = 20;
        p->Financial.ExtraCostLabour = 3.5;
        p->FinancialExtra = 1.5;
        p->Quote.ShowVat = true;
        p->Quote.PriceKind = 4;
        p->Quote.GroupProjectCosts = true;

        TGruppoFogli& group = p->Groups().Item(0);
        TFoglio& first = group.Sheets().Item(0);
        DrawChain(first, QStringLiteral("TP1"));
        TGruppoFogli& sub = p->AddSheetGroup(group.SubGroups());
        TFoglio& second = p->AddSheet(sub);
        second.Scale = 50;
        DrawChain(second, QStringLiteral("TP2"));
        p->CreateFrozenCopy(first, QDate(2026, 3, 1));

        auto product = std::make_unique<TProdottoAggiuntivo>();
        product->Code = QStringLiteral("PALO");
        product->ListPrice = QStringLiteral("40");
        const QString productId = product->Identity;
        p->CustomProducts().AdditionalProducts.Add(std::move(product));
        group.Materials().AddLibraryArticle(QStringLiteral("SPL"), sheetkit::LibraryGuid, bkDeviceArticle, 2);
        sub.Materials().AddLibraryArticle(QStringLiteral("LINE"), sheetkit::LibraryGuid, bkCableArticle, 30);
        first.Materials().AddCustomProduct(productId, bkAdditionalProduct, 1);
        p->Materials().AddLibraryArticle(QStringLiteral("RG11"), sheetkit::LibraryGuid, bkCableArticle, 100);
        p->Materials().AddCustomProduct(productId, bkAdditionalProduct, 3);

        auto override = std::make_unique<TPrezziProdotto>();
        override->Code = QStringLiteral("TAP");
        override->Library = sheetkit::LibraryGuid;
        override->ListDiscount = QStringLiteral("30");
        p->PriceList().AddPrice(std::move(override));
        auto activity = std::make_unique<TAttivita>();
        activity->DateTime = 45110.75;
        activity->Description = QStringLiteral("Sopralluogo");
        p->Activities().Add(std::move(activity));
        return p;
    }

    sheetkit::TSheetEnvironment Env;
    sheetkit::TSheetProject Catalogue;
    projectkit::TKitHost Host;
    QTemporaryDir Dir;
};

// Writes bytes into a file; false when it cannot be written whole.
inline bool WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

inline QByteArray ReadFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

// The texts of the message boxes shown (and plain messages).
inline QStringList MessagesShown(const TScriptedUIServices& ui) {
    QStringList texts;
    for (const TUIRequest& r : ui.Requests())
        if (r.Kind == TUIRequest::TKind::MessageBox || r.Kind == TUIRequest::TKind::ShowMessage)
            texts.append(r.Text);
    return texts;
}

// The names of the forms shown.
inline QStringList FormsShown(const TScriptedUIServices& ui) {
    QStringList names;
    for (const TUIRequest& r : ui.Requests())
        if (r.Kind == TUIRequest::TKind::ModalForm) names.append(r.Text);
    return names;
}

} // namespace projfilekit
