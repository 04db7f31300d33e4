// A shared library that loads but is no plug-in module: it exports none of the entry points.
extern "C" int PlainLibraryAnswer() {
  return 42;
}
