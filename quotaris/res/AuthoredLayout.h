#pragma once
// The authored layout description (res/layout.xml) built into the program, in UTF-8: the layout
// a start falls back to when the program folder's StockBase.dat is damaged.
const char* AuthoredLayoutText();
