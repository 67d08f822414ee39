#include "platform/httpclient.h"
// Being written.
