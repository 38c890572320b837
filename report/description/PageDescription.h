#pragma once
// Pages described in JSON, and the producer that publishes them: what the developer tool
// prints and dumps before any report makes pages. Lengths are millimetres; colours "#RRGGBB".
//
//   {"name": "Demo",
//    "paper": {"width": 210, "height": 297, "orientation": "portrait", "margins": 10},
//    "pages": [{"commands": [
//       {"type": "text", "left": 20, "top": 20, "width": 80, "height": 8, "text": "Hello",
//        "font": {"name": "Liberation Sans", "size": 12, "bold": true, "color": "#000080"},
//        "alignment": "left|right|center|justify", "color": "#FFFFFF", "transparent": true,
//        "autoSize": false},
//       {"type": "memo", ..., "lines": ["first", "second"], "leading": 1},
//       {"type": "shape", "shape": "rectangle|roundrect|ellipse", "corner": 3,
//        "pen": {"color": "#000000", "width": 1}, "brush": {"color": "#FF0000", "style": "solid|clear"}},
//       {"type": "line", "position": "top|bottom|left|right", "weight": 1, "double": false,
//        "pen": {...}},
//       {"type": "image", "file": "picture.png", "stretch": true, "aspect": true, "center": true,
//        "transparent": false}]}]}
//
// A description that is no JSON, or holds a value of the wrong kind, is refused with a clear
// error (EOndaError naming the place); sizes are bounded (MaxDescriptionBytes, MaxPages,
// MaxCommandsPerPage, lengths within +-MaxMillimetres).

#include "Producer.h"

#include <QByteArray>
#include <QString>
#include <memory>
#include <vector>

constexpr qint64 MaxDescriptionBytes = 16 << 20;
constexpr int MaxDescribedPages = 10000;
constexpr int MaxCommandsPerPage = 10000;
constexpr qint64 MaxDescribedImageBytes = 32 << 20;

struct TrpPageDescription {
    QString Name;
    std::unique_ptr<TrpPrinterSetup> Setup; // paper, orientation and margins (no printer list)
    std::vector<std::unique_ptr<TrpPage>> Pages;
};

// Reads a description; pictures named by file are read from imageFolder and never from outside
// it (none: a picture by file is an error). EOndaError on a description it cannot take.
TrpPageDescription ReadPageDescription(const QByteArray& json, const QString& imageFolder);

// Publishes a list of pages as a report's pages: numbered from 1, the last marked, each with
// the producer's printer set-up and document name, until the request is served.
class TrpPageListProducer : public TrpProducer {
public:
    using TrpProducer::TrpProducer;
    QString ClassName() const override { return QStringLiteral("TrpPageListProducer"); }

    // Takes the description's pages and its paper.
    void SetPages(TrpPageDescription description);
    int PageCount() const { return int(FPages.size()); }
    QString DocumentName;
    // How many times pages were asked for.
    int Generations = 0;

protected:
    void HandlePageRequest(TrpPublisher* sender, TrpPageRequest& request) override;

private:
    std::vector<std::unique_ptr<TrpPage>> FPages;
};
