#include "platform/aax/AAX_Registration.h"

#include <string>

#include "platform/aax/AAX_Exception.h"
#include "platform/aax/AAX_HostServices.h"

AAX_Result AAXRegisterPlugin(AAX_IHostCollection* hostCollection, AAX_CDescribeEffectsProc describeEffects) {
  try {
    // The collection, and with it every descriptor of this request, ends here.
    AAX_ICollection collection(hostCollection);
    return describeEffects(&collection);
  } catch (const AAX::Exception::ResultError& error) {
    AAX::TraceToHost((std::string("AAXRegisterPlugin exception caught: ") + error.What()).c_str());
    return error.Result();
  } catch (...) {
    return AAX_ERROR_UNKNOWN_EXCEPTION;
  }
}
