#pragma once
// The program's heap in 2 MB pages, where the system hands them out on request.
//
// A start of the program makes a few megabytes of small blocks: widgets, actions, strings. In 4 KB
// pages each 4 KB of them costs a page fault the first time it is touched. On a virtual machine one
// fault costs about 15 us, while a whole 2 MB page, 512 times the memory, takes about 0.3 ms: a
// start spent a tenth of its time faulting its heap in. glibc's own switch for this is an
// environment setting read before main(); this is the same request made from inside the program.
namespace fw {

// Call once, early, from the program's main thread. The span is resident on return: its large pages
// and the ordinary ones before the first 2 MB boundary and after the last. Later growth of the heap,
// past the span reserved here, is in ordinary pages as before. The allocator keeps glibc's own settings: big
// blocks are mapped on their own and given back when freed, by glibc's sliding threshold.
void preferHugePagesForHeap();

} // namespace fw
