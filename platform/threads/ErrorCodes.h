#pragma once
// The last error, and the few codes of the thread and window layers that platform/LastError.h
// does not list.
#include "platform/LastError.h"

#ifndef ERROR_TOO_MANY_POSTS
#define ERROR_TOO_MANY_POSTS 298L
#endif
