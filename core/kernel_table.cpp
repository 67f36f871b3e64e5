/*
 * Keeps an intrusive list of kernel tables and refills them on demand.
 */
#include "core/kernel_table.h"

namespace {
// Null before dynamic initialisation, so early links are kept.
KernelTableLink* firstTable = nullptr;
}

void linkKernelTable(KernelTableLink& link) {
    link.next = firstTable;
    firstTable = &link;
    link.fill(link.table, activeInstructionSet());
}

void fillKernelTables(InstructionSet set) {
    for (KernelTableLink* link = firstTable; link != nullptr; link = link->next) link->fill(link->table, set);
}
