#include "host/validate/Validator.h"
Outcome AudioProcessing(TestContext&) { return Skip("todo"); }
Outcome Latency(TestContext&) { return Skip("todo"); }
Outcome BypassAndProcessingSwitch(TestContext&) { return Skip("todo"); }
Outcome BadInput(TestContext&) { return Skip("todo"); }
