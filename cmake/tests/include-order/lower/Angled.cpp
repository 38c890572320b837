// Against the order, in angle brackets.
#include <Higher.h>
