#pragma once
// What the stock-list library exports.
#define LISTORA_API __attribute__((visibility("default")))
