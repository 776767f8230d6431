#!/bin/sh
# piaoju-admin restore refuses while a program works on the folder, and names it; backup into
# a relative folder names the file it wrote, taken from where the shell stands.
# Usage: admin_folder_in_use.sh WORK_DIR PIAOJU_ADMIN
set -eu
work=$1
admin=$2
rm -rf "$work"
mkdir -p "$work/prog"
cd "$work"
"$admin" new-database prog/kbwDemo.mdb
"$admin" backup prog copies > out
grep -q "备份文件：$work/copies/kbwDemo.mdb" out
test -s copies/kbwDemo.mdb

# A program holding the folder, as the running program does.
sh -c 'exec 9>"$0"; flock -s 9; exec sleep 60' prog/.piaoju.lock &
holder=$!
trap 'kill $holder 2>/dev/null || true' EXIT
sleep 0.5
cp prog/kbwDemo.mdb before
if "$admin" restore prog copies/kbwDemo.mdb 2> err; then
    echo "restored while the folder was in use" >&2
    exit 1
fi
grep -q "其他程序正在使用这个程序文件夹" err
grep -q "进程号 $holder" err
cmp before prog/kbwDemo.mdb
kill $holder
wait $holder 2>/dev/null || true
"$admin" restore prog copies/kbwDemo.mdb > out
grep -q "数据恢复完毕" out
