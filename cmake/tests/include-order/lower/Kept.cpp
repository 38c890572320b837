// In the order: its own subject's header and the system's, in both forms.
#include "Lower.h"
#include <Lower.h>
#include <vector>
