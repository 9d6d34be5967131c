# undo: sources and tests added to the engine.
