#pragma once
// Figures carried in memory streams between the sheet's drawing and the application's tagged
// records.
//
// TMSBlock holds a group of figures of one layer, optionally with their UIDs: the free texts,
// drawings and background figures of a sheet record, the free figures on the device clipboard
// and in object templates, and the snapshots of free figures that undo restores with their
// old identities. Its content, from position 0, in the application's tagged fields:
//
//   tag 1  int32   n, the number of figures
//   tag 2  byte    1 when the UIDs follow, else 0
//   tag 3  text    (n times, only with UIDs) the UID of figure i, "0" for a figure without one
//   then           one TBlock figure record (the CAD encoding) whose members are the n figures;
//                  its block name is empty
//
// An empty stream means no figures. Inside a tagged record a block is the tag-7 field: a u32
// length and the stream's bytes.
//
// TMSImmagine (ImmagineSimbolo.h, kept by the catalogue items of the network model) holds the
// symbol of a catalogue device item; the functions at the end place it on a drawing.
//
// Readers bound every count and length by the bytes present; a damaged or foreign record
// raises EStreamError and leaves the drawing as it was.

#include "ImmagineSimbolo.h"
#include "Stream.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

class TFigure;
class TPCDrawing;

class TMSBlock : public TMemoryStream {
public:
    // The tag of the block as a field of a tagged record.
    static constexpr uint8_t FieldTag = 7;

    // Each store clears the stream first and leaves its position at 0; 1 when figures were
    // stored, 0 when there was nothing to store (the stream stays empty).
    //
    // The selected figures that lie on the layer, in drawing order; 0 when the drawing has no
    // selection or none of it is on that layer.
    int StoreSelection(bool storeUIDs, int layerNumber, TPCDrawing& drawing);
    // Every figure of the layer, in drawing order; 0 when the layer is empty or not a layer
    // of the drawing.
    int StoreLayer(bool storeUIDs, int layerNumber, TPCDrawing& drawing);
    // One figure (n = 1).
    int StoreFigure(bool storeUIDs, TFigure& figure, TPCDrawing& drawing);

    // Re-creates the stored figures in the drawing: appended to its figure list in stored
    // order, none selected. A figure record names its own
    // layer; the layer number (layer 0 when it is not a layer of the drawing) serves the
    // records whose layer is not one of the drawing. A record whose class the drawing cannot
    // make is kept whole in its place, on the block's layer (TKeptFigure), so that storing the
    // layer again writes it back as it was. Figure i is the figure of record i: it takes the i-th
    // stored UID when the block has them, else a new one (figures that carry no UID get none).
    // Returns the new figures (the drawing owns them); empty for an empty stream or a block
    // whose own figure class is unknown. A damaged block, a kept record included, raises
    // EStreamError before the drawing is touched.
    std::vector<TFigure*> LoadIntoDrawing(int layerNumber, TPCDrawing& drawing);

    // The tag-7 field: tag, the stream's size as u32, its bytes.
    void SaveToStream(TStream& stream);
    // A new block filled from a tag-7 field at the stream's position, left at position 0.
    static std::unique_ptr<TMSBlock> LoadFromTaggedStream(TStream& stream);

private:
    int StoreFigures(bool storeUIDs, const std::vector<TFigure*>& figures, int layerNumber,
                     TPCDrawing& drawing);
};

// Reads the image's figure onto the layer (layer 0 when the number is not a layer of the
// drawing; a record naming a layer of the drawing keeps it), appends it to the drawing,
// names it after its block name and its handle, moves it so
// that its extent's left is x and its top (least y) is y, and clears the selection of that
// layer. nullptr for an empty image or an unknown figure class. Damaged bytes raise
// EStreamError with the drawing unchanged.
TFigure* PlaceSymbolBlock(TMSImmagine& image, int layerNumber, TPCDrawing& drawing, int32_t y, int32_t x);
// The two steps of PlaceSymbolBlock: the image's figure read onto the layer without adding
// it to the drawing (nullptr as there), and a figure so read, or an exact copy of one, added
// to the drawing, named, moved and the layer's selection cleared (the figure placed).
std::unique_ptr<TFigure> ReadSymbolFigure(TMSImmagine& image, int layerNumber, TPCDrawing& drawing);
TFigure* PlaceSymbolFigure(std::unique_ptr<TFigure> figure, int layerNumber, TPCDrawing& drawing, int32_t y,
                           int32_t x);
// PlaceSymbolBlock at the image's stored (Left, Top).
TFigure* PlaceSymbolAtStoredOrigin(TMSImmagine& image, int layerNumber, TPCDrawing& drawing);
// Reads the image's figure onto the layer without adding it to the drawing, moves its
// extent's top-left corner to (x, y) and gives it a new UID when it carries one. nullptr for
// an empty image or an unknown class.
std::unique_ptr<TFigure> LoadSymbolFigureAt(TMSImmagine& image, int32_t x, int32_t y, TPCDrawing& drawing,
                                            int layerNumber);
