#!/bin/sh
# taviencoder-cli as the tasks of a Slurm job array: each task converts its share of one list of
# files, with the settings every machine shares (--mongodb, or one settings file on shared storage).
#
#   sbatch --array=0-K taviencoder-array.sbatch LIST OUTDIR [more taviencoder-cli options]
#
# LIST: one source path per line, on storage every node sees (find /videos -name '*.m2t' > LIST).
# OUTDIR: where the outputs go, and report-TASK.jsonl, one JSON line per file, from each task.
# More options, for example: --keep-folders /videos (outputs keep their folders below it),
# --settings /shared/settings.TaviencConfig or --mongodb HOST, --log OUTDIR/failed-%a.log, --jobs 4.
#
# CPUs and files at once: give --jobs the same number as --cpus-per-task (4 below; sbatch
# --cpus-per-task=N overrides it). Slurm runs at once, on each node, as many of the array's tasks as
# the node's free CPUs divided by --cpus-per-task, and each task converts --jobs files at once (1
# when not given), so the files converted at once are the tasks running at once times --jobs. With
# --cpus-per-task=4 and no --jobs, a node of 4 cores runs its tasks one after another, one file at a
# time on 4 CPUs; with --jobs 4 each of those tasks keeps its 4 CPUs busy with 4 files, and with
# --cpus-per-task=1 (and no --jobs) the node runs 4 tasks at once, one file each.
#
# On a fresh machine make the shared settings file first, once, with the default settings:
#   taviencoder-cli --init-settings /shared/settings.TaviencConfig
# and give each task --settings /shared/settings.TaviencConfig.
#
# Submitted again with the same list, the array converts only what is missing or broken: every
# output that is there and passes the output check is skipped. A task's exit status is the
# program's: 0 every file of its share done or skipped, 1 some not converted, 2 nothing could start.
#
# TAVIENCODER_CLI names the program to run; by default taviencoder-cli from PATH.
#
#SBATCH --job-name=taviencoder
#SBATCH --cpus-per-task=4

set -eu

if [ $# -lt 2 ]; then
  echo "usage: sbatch --array=0-K $0 LIST OUTDIR [taviencoder-cli options]" >&2
  exit 2
fi
list=$1
outdir=$2
shift 2

exec "${TAVIENCODER_CLI:-taviencoder-cli}" --files-from "$list" --output-dir "$outdir" --shard auto \
  --skip-done --report "$outdir/report-%a.jsonl" "$@"
