#pragma once
// What the market-data library exports.
#define TICKVAULT_API __attribute__((visibility("default")))
