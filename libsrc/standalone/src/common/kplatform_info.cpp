/* Core and cluster numbers and the per-core boot status word. */
#include "kplatform_info.h"

#include "kel_io.h"
#include "kreg.h"

/* Boot status words of the SoC: one per core, 0x30 bytes apart. */
#define KEL_BOOT_STATUS_BASEADDR 0xECB10000U
#define KEL_BOOT_STATUS_STRIDE 0x30U
/* The one bit the runtime start acts on; what it means beyond that is the SoC's. */
#define KEL_BOOT_STATUS_FLAG 0x1U
/* The SoC numbers cores 4 to a cluster; only the low six bits of Aff2 count. */
#define KEL_CORES_PER_CLUSTER 4U
#define KEL_MPIDR_AFF2_CLUSTER_MASK 0x3FU

u8 KGetCoreId(void)
{
    return static_cast<u8>((read_mpidr_el1() >> KEL_MPIDR_AFF1_SHIFT) & KEL_MPIDR_AFF_MASK);
}

u8 KGetClusterId(void)
{
    return static_cast<u8>((read_mpidr_el1() >> KEL_MPIDR_AFF2_SHIFT) & KEL_MPIDR_AFF_MASK);
}

u8 KGetBootStatus(void)
{
    const u64 Mpidr = read_mpidr_el1();
    const u64 Cluster = (Mpidr >> KEL_MPIDR_AFF2_SHIFT) & KEL_MPIDR_AFF2_CLUSTER_MASK;
    const u64 Core = (Mpidr >> KEL_MPIDR_AFF1_SHIFT) & KEL_MPIDR_AFF_MASK;
    const u8 CpuNum = static_cast<u8>(Cluster * KEL_CORES_PER_CLUSTER + Core);
    const u32 Word = Kel_In32(KEL_BOOT_STATUS_BASEADDR + KEL_BOOT_STATUS_STRIDE * static_cast<UINTPTR>(CpuNum));
    return static_cast<u8>(Word & KEL_BOOT_STATUS_FLAG);
}
