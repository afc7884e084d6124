// SPDX-License-Identifier: MIT
// The fixture of the GoogleTest tests made for each kind of the registry.
#pragma once
#include "kind_model.h"

#include <gtest/gtest.h>

namespace qvtest {

// The fixture of the tests made for each kind of all_kinds(): a kind whose
// data file does not read fails each of them before its body runs.
class KindTest : public testing::TestWithParam<KindModel> {
  protected:
    void SetUp() override
    {
        const KindModel &kind = GetParam();
        ASSERT_TRUE(kind.data_error.empty())
            << kind.data_error << ": give the kind " << kind.name << " its file tests/data/"
            << kind.name << ".tsv (HACKING.md, \"Adding a kind\")";
    }
};

}  // namespace qvtest
