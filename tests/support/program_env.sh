# shellcheck shell=sh
# The environment the program takes settings from, listed once for every test and script: sourced
# by the check scripts, and made into program_env.h for the C++ side by CMakeLists.txt beside this.
# env_fills: an SDL setting the program sets itself where it is unset (a user's value wins);
# env_reads: a desktop's signal it only reads. A run that is to see the program's own choices must
# inherit none of them.
program_fills='' program_reads=''
env_fills() { program_fills="$program_fills $1"; }
env_reads() { program_reads="$program_reads $1"; }

env_fills SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS
env_fills SDL_RENDER_DRIVER
env_fills SDL_FRAMEBUFFER_ACCELERATION
env_fills SDL_LINUX_JOYSTICK_DEADZONES
env_fills SDL_OPENGL_LIBRARY
env_fills SDL12COMPAT_WINDOW_SCALING
env_fills SDL12COMPAT_SCALE_METHOD
env_reads GDK_SCALE
env_reads QT_SCALE_FACTOR

unset -f env_fills env_reads
# For env(1): "-u NAME" for each of them.
program_env_unset=''
for _name in $program_fills $program_reads; do
    program_env_unset="$program_env_unset -u $_name"
done
unset _name
