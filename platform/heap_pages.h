#pragma once
// The pages under the heap of a process that fills it quickly.
//
// A process that builds a large model once and then ends touches every page of its heap
// for the first time, and each first touch of a 4 KiB page is a page fault. Where faults
// are dear (a virtual machine that shadows the guest's page tables traps each one),
// they cost more than the work. BackHeapWithLargePages lets the
// heap grow ahead and asks the kernel to back that growth with transparent huge pages,
// so that one fault maps 2 MiB.
//
// The price is resident memory: every 2 MiB region the process touches is resident
// whole. A batch program calls it first thing in main and lets all of its growth go on
// large pages; a program that lives on (the application) advises only as much as its
// start fills anyway, so that no page is resident that the start would not have
// touched. It does nothing where the C library is not glibc, where the allocator is not
// glibc's (sanitizer builds) and where the kernel has no transparent huge pages, or keeps
// them off ("never"); with "madvise" or "always" the advised growth gets them.

#include <cstddef>
#include <cstdint>

namespace vellumite {

// Blocks up to aReserve bytes come from the heap from now on, and memory given back stays
// the process's up to twice that. aAdvised: how much of the heap's growth, from its first
// large page, goes on large pages, in whole large pages (by default the growth of nearly
// the reserve, all of it). aGrown: how much the heap grows over, from its first large
// page, in whole large pages, of which the pages past aAdvised may be advised later
// (AdviseGrownHeapLargePages); never less than aAdvised.
void BackHeapWithLargePages(size_t aReserve, size_t aAdvised = SIZE_MAX, size_t aGrown = 0);

// Advises the large pages that BackHeapWithLargePages grew the heap over, from its first
// large page up to aAdvised (in whole large pages). A page already touched in part stays
// on small pages until the kernel gathers it, so it is called before the heap's growth
// reaches them. Does nothing where BackHeapWithLargePages advised nothing.
void AdviseGrownHeapLargePages(size_t aAdvised);

} // namespace vellumite
