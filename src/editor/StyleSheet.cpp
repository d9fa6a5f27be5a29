#include "editor/StyleSheet.h"

StyleSheet::StyleSheet() = default;
StyleSheet::~StyleSheet() = default;
