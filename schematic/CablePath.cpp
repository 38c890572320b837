/*
 * Turns a cable's stored elements into figures of a drawing and links them into one path. A first
 * pass checks the sequence and resolves the ports without changing anything; a second takes the
 * ports and creates nodes and segments in stored order; a last one joins the segments to their
 * neighbours. The drawing owns the new figures, while the path holds plain pointers to them, and
 * the cable receives the path at the very end.
 */
#include "CablePath.h"

#include "Cavi.h"
#include "Drawing.h"
#include "Localizzazione.h"
#include "OndaError.h"
#include "PCSegmento.h"

#include <algorithm>

void BuildCablePath(const std::vector<std::unique_ptr<TParamCavo>>& elements, TCavo& cable,
                    TPCDrawing& drawing, const TPathPortResolver& portFor) {
    if (!cable.Path.empty()) throw EOndaError(QStringLiteral("The cable has a drawn path already"));

    // Check the whole path and find its ports before anything is made.
    const int count = static_cast<int>(elements.size());
    // The shortest path is junction, segment, junction. An even count such as 4 would end on a
    // segment.
    if (count < 3 || count % 2 == 0) throw EStreamError();
    std::vector<TPortFigure*> ports(elements.size(), nullptr);
    for (int i = 0; i < count; ++i) {
        const TParamCavo* element = elements[static_cast<size_t>(i)].get();
        const bool segment = dynamic_cast<const TParamSegmento*>(element) != nullptr;
        // Odd positions must hold segments and even ones must not. A null element matches no type
        // and is refused too, here or in the last branch.
        if (segment != (i % 2 == 1)) throw EStreamError();
        if (auto* end = dynamic_cast<const TParamPuntoContatto*>(element)) {
            TPortFigure* port = portFor(i, *end);
            if (!port) throw EOndaError(MessageText(112));
            // A port ends one cable once: one that another cable (or this path) has taken
            // already is damage.
            if (!port->IsFree() || std::find(ports.begin(), ports.end(), port) != ports.end())
                throw EStreamError();
            ports[static_cast<size_t>(i)] = port;
        } else if (!segment && !dynamic_cast<const TParamNodo*>(element)) {
            throw EStreamError();
        }
    }

    TCablePath path;
    path.reserve(elements.size());
    std::vector<std::pair<TPCSegmento*, bool>> segments; // with its reversed flag
    for (int i = 0; i < count; ++i) {
        const TParamCavo* element = elements[static_cast<size_t>(i)].get();
        if (TPortFigure* port = ports[static_cast<size_t>(i)]) {
            port->SetCable(&cable);
            path.push_back(&port->Figure());
        } else if (auto* nodeRecord = dynamic_cast<const TParamNodo*>(element)) {
            std::unique_ptr<TPCNodo> node = TPCNodo::CreateFromParam(*nodeRecord, drawing);
            node->SetCable(&cable);
            path.push_back(node.get());
            drawing.AppendFigure(std::move(node));
        } else {
            const auto& record = static_cast<const TParamSegmento&>(*element);
            std::unique_ptr<TPCSegmento> segment = TPCSegmento::CreateFromParam(record, drawing);
            segment->PenColor = static_cast<TColor>(cable.PenColor);
            segment->PenWidth = cable.PenWidth;
            segment->PenStyle = cable.PenStyle;
            segment->SetCable(&cable);
            // Reversed when the record does not start at the element before it: for the segment at
            // 3, a StartIndex of 2 is forward and 4 is reversed.
            segments.emplace_back(segment.get(), record.StartIndex != i - 1);
            // The plain pointer is taken before the move below empties the owner.
            path.push_back(segment.get());
            drawing.AppendFigure(std::move(segment));
        }
    }
    // Segments sit at the odd positions, between two junction figures.
    for (size_t k = 0; k < segments.size(); ++k) {
        // Joined after the loop, since the junction following a segment does not exist yet when
        // the segment is made. For k = 1 the segment is at position 3, between path[2] and
        // path[4].
        auto [segment, reversed] = segments[k];
        TFigure* before = path[2 * k];
        TFigure* after = path[2 * k + 2];
        segment->JoinStartTo(reversed ? after : before);
        segment->JoinEndTo(reversed ? before : after);
        segment->SnapEndsToJoins();
    }
    cable.Path = std::move(path);
}
