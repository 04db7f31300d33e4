#include "host/validate/Validator.h"
Outcome State(TestContext&) { return Skip("todo"); }
