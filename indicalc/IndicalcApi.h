#pragma once
// What the indicator library exports.
#define INDICALC_API __attribute__((visibility("default")))
