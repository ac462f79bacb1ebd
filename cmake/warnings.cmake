# Warning flags shared by every target of the project; firmware sources treat them as errors.
set(KEL_WARNINGS -Wall -Wextra -Wshadow -Wundef -Wcast-align)
set(KEL_FIRMWARE_WARNINGS ${KEL_WARNINGS} -Werror)
