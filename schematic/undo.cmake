# The schematic's maker of undo actions.
target_sources(onda_schematic PRIVATE
    SchematicUndo.h)
