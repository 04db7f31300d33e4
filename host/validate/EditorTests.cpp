#include "host/validate/Validator.h"
Outcome Editor(TestContext&) { return Skip("todo"); }
