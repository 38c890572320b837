#!/usr/bin/env bash
# Compares what two builds of the developer tool print: the print forms on the example networks
# (data/networks, saved as projects by the first tool) and every report description of
# data/reports, printed into PDF files and dumped. For each print it compares the page count the
# tool reports and the PDF's text (pdftotext), and for each dump the whole output; it prints one
# line a print and a summary. Exit status 1 when anything differs or a run fails differently.
#   tools/compare_prints.sh OLD_ONDATOOL NEW_ONDATOOL [WORK_FOLDER]
# Each tool reads the catalogue beside itself (build/tools/ondatool/data). Settings and user data
# go to folders of their own under the work folder, so that the user's are left alone.
set -u
old=${1:?the first ondatool}
new=${2:?the second ondatool}
work=${3:-$(mktemp -d)}
here=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$work/old" "$work/new" "$work/projects" "$work/config" "$work/userdata"
export QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/userdata"
differences=0
compared=0

# The page count a tool reports ("wrote F: N pages", "printed N page(s)"), or the pages a dump
# lists ("page N of M ...").
pages_of() {
    local reported
    reported=$(sed -n -e 's/^wrote .*: \([0-9]*\) pages.*/\1/p' -e 's/^printed \([0-9]*\) page(s).*/\1/p' "$1" | head -n 1)
    if [ -n "$reported" ]; then
        echo "$reported"
    else
        grep -c '^page [0-9]* of ' "$1"
    fi
}

# Runs both tools with the arguments, OUT standing for each one's output file; compares.
compare() {
    local name=$1 kind=$2
    shift 2
    local side tool args out
    for side in old new; do
        tool=$old
        [ "$side" = new ] && tool=$new
        out="$work/$side/$name.pdf"
        args=()
        for a in "$@"; do args+=("${a//OUT/$out}"); done
        rm -f "$out"
        "$tool" "${args[@]}" > "$work/$side/$name.log" 2> "$work/$side/$name.err"
        echo $? > "$work/$side/$name.rc"
        if [ "$kind" = pdf ] && [ -f "$out" ]; then
            pdftotext -layout "$out" "$work/$side/$name.txt"
        else
            cp "$work/$side/$name.log" "$work/$side/$name.txt"
        fi
    done
    compared=$((compared + 1))
    local verdict=same oldpages newpages
    oldpages=$(pages_of "$work/old/$name.log")
    newpages=$(pages_of "$work/new/$name.log")
    if ! cmp -s "$work/old/$name.rc" "$work/new/$name.rc"; then
        verdict="exit $(cat "$work/old/$name.rc") / $(cat "$work/new/$name.rc")"
    elif [ "$oldpages" != "$newpages" ]; then
        verdict="pages differ"
    elif ! cmp -s "$work/old/$name.txt" "$work/new/$name.txt"; then
        verdict="text differs"
    fi
    [ "$verdict" = same ] || differences=$((differences + 1))
    printf '%-44s %6s %6s  %s\n' "$name" "${oldpages:--}" "${newpages:--}" "$verdict"
}

printf '%-44s %6s %6s  %s\n' "print" "old" "new" "text"
for network in "$here"/data/networks/*.json; do
    base=$(basename "$network" .json)
    project="$work/projects/$base.qmx"
    "$old" calc "$network" --save "$project" > /dev/null || { echo "calc $base failed"; exit 1; }
    compare "$base-schematic" pdf print schematic "$project" OUT
    compare "$base-schematic-real-size" pdf print schematic "$project" OUT --real-size
    compare "$base-schematic-tiled" pdf print schematic "$project" OUT --tiled --calc-values
    compare "$base-testpoints" pdf print testpoints "$project" OUT
    compare "$base-bom" pdf print bom "$project" OUT
    compare "$base-bom-no-prices" pdf print bom "$project" OUT --no-prices
done
for report in "$here"/data/reports/*.json; do
    base=$(basename "$report" .json)
    compare "report-$base" pdf report print "$report" --pdf OUT
    compare "report-$base-dump" text report dump "$report"
    compare "report-$base-dump-fixed" text report dump "$report" --fixed-metrics
done
echo "$compared compared, $differences differ (outputs in $work)"
[ "$differences" = 0 ]
