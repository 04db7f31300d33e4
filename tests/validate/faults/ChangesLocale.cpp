// Opening the editor sets the process's locale.
#include <clocale>

extern "C" void* __real__Z20CreateEditorGraphicsR4KAVR(void* plugin);

extern "C" void* __wrap__Z20CreateEditorGraphicsR4KAVR(void* plugin) {
  std::setlocale(LC_ALL, "C");
  return __real__Z20CreateEditorGraphicsR4KAVR(plugin);
}
