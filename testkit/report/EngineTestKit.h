#pragma once
// What the page engine's tests share: a device that keeps a copy of every drawn page (texts
// with their places, picture names) and rows of names over a just-in-time pipeline.

#include "DrawCommand.h"
#include "Publisher.h"
#include "JITPipeline.h"
#include "Page.h"
#include "Report.h"

#include <QStringList>
#include <vector>

// A text as a page carries it.
struct TText {
    QString Text;
    int Left = 0, Top = 0, Width = 0, Height = 0;
};

// A page as the device received it.
struct TPageCopy {
    int AbsolutePageNo = 0, AbsolutePageCount = 0, PageNo = 0, PageCount = 0;
    std::vector<TText> Texts;
    QStringList Images; // the image names of the pictures

    // The texts beginning with the prefix, in page order.
    std::vector<TText> Starting(const QString& prefix) const {
        std::vector<TText> found;
        for (const TText& text : Texts)
            if (text.Text.startsWith(prefix)) found.push_back(text);
        return found;
    }
    QStringList Lines() const {
        QStringList lines;
        for (const TText& text : Texts)
            lines << text.Text;
        return lines;
    }
};

// Keeps a copy of every page it receives that it asked for (drawn, final pages).
class TPageRecorder : public TrpDevice {
public:
    QString ClassName() const override { return QStringLiteral("TPageRecorder"); }
    void ReceivePage(TrpPage& page) override {
        TrpDevice::ReceivePage(page);
        Receipts.push_back({page.AbsolutePageNo, page.Calculation});
        if (!IsRequestedPage() || IsMessagePage()) return;
        TPageCopy copy{page.AbsolutePageNo, page.AbsolutePageCount, page.PageNo, page.PageCount, {}, {}};
        for (int i = 0; i < page.GetDrawCommandCount(); ++i)
            if (auto* text = dynamic_cast<TrpDrawText*>(page.GetDrawCommand(i)))
                copy.Texts.push_back({text->Text, text->Left, text->Top, text->Width, text->Height});
            else if (auto* image = dynamic_cast<TrpDrawImage*>(page.GetDrawCommand(i)))
                copy.Images << image->ImageName;
        Pages.push_back(copy);
    }
    std::vector<TPageCopy> Pages;
    // Every page received (each page comes as a calculation when it starts): number and
    // whether it was only calculated.
    std::vector<std::pair<int, bool>> Receipts;
};

// Rows of a name and a group key ("A1" of group "A").
struct TRows {
    explicit TRows(QStringList names, QStringList groups = {}, QStringList subgroups = {})
        : Names(std::move(names)), Groups(std::move(groups)), Subgroups(std::move(subgroups)) {
        Pipeline.SetName(QStringLiteral("Rows"));
        Pipeline.SetRecordCount(int(Names.size()));
        for (const char* field : {"NAME", "GROUP", "SUB"})
            Pipeline.DefineField(QLatin1String(field), dtString, 20);
        Pipeline.OnGetFieldValue = [this](const QString& field, TrpVariant& value) {
            const int row = Pipeline.CurrentIndex();
            if (field == QLatin1String("NAME"))
                value = Names.value(row);
            else if (field == QLatin1String("GROUP"))
                value = Groups.value(row);
            else if (field == QLatin1String("SUB"))
                value = Subgroups.value(row);
        };
    }
    QStringList Names, Groups, Subgroups;
    TrpJITPipeline Pipeline;
};

// The device asks for the request's pages of the report.
inline void RunReport(TrpReport& report, TrpDevice& device, const TrpPageRequest& request = TrpPageRequest()) {
    device.SetPageRequest(request);
    device.SetPublisher(&report.Publisher());
    device.RequestPages();
    device.SetPublisher(nullptr);
}

// The pages a device asking for the request receives (into the given recorder, or its own).
inline std::vector<TPageCopy> RunPages(TrpReport& report, const TrpPageRequest& request = TrpPageRequest(),
                                       TPageRecorder* recorder = nullptr) {
    TPageRecorder own;
    TPageRecorder& device = recorder ? *recorder : own;
    RunReport(report, device, request);
    return device.Pages;
}

// A request of one page.
inline TrpPageRequest SinglePage(int page) {
    TrpPageRequest request;
    request.PageSetting = psSinglePage;
    request.PageRequested = page;
    return request;
}

// The request for every page, or for the one page asked for.
inline TrpPageRequest PagesRequested(int singlePage = 0) {
    return singlePage > 0 ? SinglePage(singlePage) : TrpPageRequest();
}

inline QStringList Numbered(const QString& prefix, int count) {
    QStringList names;
    for (int i = 1; i <= count; ++i)
        names << prefix + QString::number(i);
    return names;
}

// The group keys of rows named by key and number ("A1" is in group "A").
inline QStringList FirstLetters(const QStringList& names) {
    QStringList keys;
    for (const QString& name : names)
        keys << name.left(1);
    return keys;
}
