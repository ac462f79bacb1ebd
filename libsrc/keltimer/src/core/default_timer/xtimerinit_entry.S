/* Registers xtimerinit in the initialiser list, which the runtime start runs before
 * main: the sleep timer is ready before the first delay. */
    .section .init_array, "aw"
    .balign 8
    .quad xtimerinit
