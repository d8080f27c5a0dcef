#pragma once

// Test hooks of the product information (base/product_info.h,
// base/version_block.h). Not for the program: it fixes these once.

struct VersionBlock;

// Uses `block` as the program's version block (null: the program has none)
// until ResetVersionBlockForTesting; the caller keeps it alive.
void SetVersionBlockForTesting(const VersionBlock* block);
// Back to the compiled-in block.
void ResetVersionBlockForTesting();

// Forgets the language that version lookups try first.
void ResetVersionLanguageForTesting();

// Forgets the kept title, brand, display name and the language that version
// lookups try first, so the next calls compute them again.
void ResetProductInfoForTesting();
