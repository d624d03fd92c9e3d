#pragma once
// What the chart library exports.
#define GRAFMINT_API __attribute__((visibility("default")))
