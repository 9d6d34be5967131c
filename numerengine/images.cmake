# images: sources and tests added to the engine.
