// Ends with MFPServices::GetOSKind() as its exit code, for the test that
// runs it as if on several Windows versions.
#include "utility/services/mfp_services.h"

int main() { return utility::MFPServices::GetOSKind(); }
