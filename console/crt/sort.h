// Sorting and searching arrays in console memory with a console comparison routine, reached through
// the resolver: compare(a, b) gets the console addresses of two elements and answers negative, 0 or
// positive.
#pragma once

#include "runtime/base/types.h"

namespace console::crt {

// Sorts `count` elements of `size` bytes at `base` in ascending order. The sort is a merge sort, so
// elements that compare equal keep their order (one of the orders the C runtime allows), and it never
// leaves the array whatever the comparison answers. An array that does not fit the console space is
// logged and left unsorted.
void qsort(u32 base, u32 count, u32 size, u32 compare);

// As qsort, with compare(context, a, b).
void qsort_s(u32 base, u32 count, u32 size, u32 compare, u32 context);

// Binary search of a sorted array for an element that compares equal to `key` (compare(key, element));
// its console address, or 0 when there is none.
u32 bsearch(u32 key, u32 base, u32 count, u32 size, u32 compare);

}  // namespace console::crt
