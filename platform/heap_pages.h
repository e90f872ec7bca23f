#pragma once
// The pages under the heap of a short batch process.
//
// A process that builds a large model once and then ends touches every page of its heap
// for the first time, and each first touch of a 4 KiB page is a page fault. Where faults
// are dear (a virtual machine that shadows the guest's page tables pays tens of
// microseconds for each), they cost more than the work. BackHeapWithLargePages lets the
// heap grow ahead by aReserve bytes at once and asks the kernel to back that growth with
// transparent huge pages, so that one fault maps 2 MiB.
//
// The price is resident memory: every 2 MiB region the process touches is resident
// whole. Call it first thing in main of a batch program, not in the application. It
// does nothing where the C library is not glibc, where the allocator is not glibc's
// (sanitizer builds) and where the kernel has no transparent huge pages, or keeps them
// off ("never"); with "madvise" or "always" the heap's growth gets them.

#include <cstddef>

namespace vellumite {

void BackHeapWithLargePages(size_t aReserve);

} // namespace vellumite
