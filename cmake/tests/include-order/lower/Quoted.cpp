// Against the order, in quotes.
#include "Higher.h"
