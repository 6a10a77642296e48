#pragma once

#include <QByteArray>

// A look at a binary property list ("bplist00") before a parser builds it.
//
// A list is a table of objects that refer to each other by number, so a few
// hundred bytes can describe a tree of millions of nodes: 24 arrays, each
// naming the next one twice, expand to 2^24 leaves when they are read into
// a tree. This walks the references from the top object the way a reader
// would expand them and counts every node it reaches, a node reached twice
// counting twice. A list whose tree is larger than the budget, whose
// trailer, offset table or references point outside the data, or whose
// object count is larger than the data could hold, is refused.
namespace binaryplist {

// Nodes of the expanded tree accepted by default: far more than any reply
// the client reads holds, far less than would cost anything.
constexpr int kDefaultNodeBudget = 4096;

bool isWithinBudget(const QByteArray &data, int nodeBudget = kDefaultNodeBudget);

} // namespace binaryplist
