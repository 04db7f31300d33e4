#include "host/validate/Validator.h"
Outcome Automation(TestContext&) { return Skip("todo"); }
Outcome ParameterThreads(TestContext&) { return Skip("todo"); }
Outcome RealtimeSafety(TestContext&) { return Skip("todo"); }
