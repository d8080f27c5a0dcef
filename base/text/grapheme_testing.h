#pragma once

// Test hooks of the segmentation rules (base/grapheme.h). The program always
// runs with ICU; tests run the same cases under each of these.

namespace GRAPHEME {

enum class RulesForTesting {
    kIcu,         // ICU's break rules and character classes (the default)
    kBuiltIn,     // as without ICU: built-in rules, no character classes
    kIcuFailing,  // ICU present, but every break iterator fails to open
};

// Switches the rules for every thread; tests set it before a walk and set
// kIcu again afterwards.
void SetRulesForTesting(RulesForTesting rules);

}  // namespace GRAPHEME
