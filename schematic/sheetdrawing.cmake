# The sheet's drawing as the sheet asks for it, and the factory that makes one per sheet.
target_sources(onda_schematic PRIVATE
    SheetDrawing.h SheetDrawing.cpp)
