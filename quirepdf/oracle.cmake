# Oracle tests against qpdf and pikepdf, and the document fuzz target.
