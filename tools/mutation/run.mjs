#!/usr/bin/env node
// Mutation runner: applies each mutant of mutants.mjs (an exact text replacement in one file) to a
// scratch copy of the repository, rebuilds incrementally, runs the whole ctest suite, and reverts.
// A mutant is killed when the build or any test fails. Run by hand before large refactors:
//
//   node tools/mutation/run.mjs [--only id,id] [--scratch DIR]
//   node tools/mutation/run.mjs --check      (only lists the mutants whose text is gone)
//
// The scratch copy keeps its build folder between runs, so only the first run builds everything.
// It builds without the benchmarks and links with lld when there is one: a mutant then costs a
// relink and the suite, about a minute.
import { execFileSync, spawnSync } from 'node:child_process';
import { cpSync, existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { mutants } from './mutants.mjs';

const repo = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
const args = process.argv.slice(2);
const option = (name) => {
  const at = args.indexOf(name);
  return at >= 0 ? args[at + 1] : undefined;
};
const scratch = resolve(option('--scratch') ?? join(repo, 'build', 'mutation-scratch'));
const only = option('--only')?.split(',');

function occurrences(mutant, root) {
  return readFileSync(join(root, mutant.file), 'utf8').split(mutant.find).length - 1;
}

if (args.includes('--check')) {
  const stale = mutants.filter((mutant) => occurrences(mutant, repo) !== 1);
  for (const mutant of stale) console.log(`${mutant.id}: STALE (${mutant.file})`);
  const ids = new Set();
  for (const mutant of mutants) {
    if (ids.has(mutant.id)) console.log(`${mutant.id}: used twice`);
    ids.add(mutant.id);
  }
  console.log(`${mutants.length} mutants, ${stale.length} stale`);
  process.exit(stale.length ? 1 : 0);
}

function sync() {
  mkdirSync(scratch, { recursive: true });
  // The tracked files as they are now in the working tree; the scratch build folder survives.
  const files = execFileSync('git', ['ls-files', '-z'], { cwd: repo }).toString().split('\0').filter(Boolean);
  for (const file of files) {
    const from = join(repo, file);
    const to = join(scratch, file);
    // Unchanged files keep their time stamps, so the next run rebuilds only what changed.
    if (existsSync(to) && readFileSync(to).equals(readFileSync(from))) continue;
    mkdirSync(dirname(to), { recursive: true });
    cpSync(from, to);
  }
  const fonts = join(repo, 'third_party/fonts/node_modules');
  if (existsSync(fonts) && !existsSync(join(scratch, 'third_party/fonts/node_modules')))
    cpSync(fonts, join(scratch, 'third_party/fonts/node_modules'), { recursive: true });
}

function run(command, commandArgs) {
  return spawnSync(command, commandArgs, { cwd: scratch, encoding: 'utf8', maxBuffer: 1 << 28 });
}

function judge() {
  const build = run('cmake', ['--build', '--preset', 'dev']);
  if (build.status !== 0) return 'killed (build)';
  // A test that fails once under load and passes again is not a kill.
  const tests = run('ctest', ['--preset', 'dev', '-j2', '--timeout', '300', '--stop-on-failure',
                              '--repeat', 'until-pass:2']);
  if (tests.status === 0) return 'survived';
  const failed = (tests.stdout.match(/^\s+\d+ - (\S+)/gm) ?? []).map((line) => line.trim().replace(/^\d+ - /, ''));
  return `killed by ${failed.slice(0, 3).join(', ')}${failed.length > 3 ? ', …' : ''}`;
}

sync();
const hasLld = spawnSync('ld.lld', ['--version']).status === 0;
// Warnings are not errors here: a mutant that leaves a variable unused is not caught by a test.
const configure = ['--preset', 'dev', '-DTILLORA_BUILD_BENCH=OFF', '-DTILLORA_WERROR=OFF'];
if (hasLld) configure.push('-DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld');
if (run('cmake', configure).status !== 0) throw new Error('the scratch copy does not configure');
if (run('cmake', ['--build', '--preset', 'dev']).status !== 0) throw new Error('the scratch copy does not build');
if (run('ctest', ['--preset', 'dev', '-j2']).status !== 0) throw new Error('the suite fails without any mutant');

const chosen = mutants.filter((m) => !only || only.includes(m.id));
let killed = 0;
const survivors = [];
for (const mutant of chosen) {
  const file = join(scratch, mutant.file);
  const original = readFileSync(file, 'utf8');
  const count = occurrences(mutant, scratch);
  if (count !== 1) {
    console.log(`${mutant.id}: STALE (the text occurs ${count} times in ${mutant.file}); update the table`);
    survivors.push(mutant);
    continue;
  }
  writeFileSync(file, original.replace(mutant.find, mutant.replace));
  let verdict;
  try {
    verdict = judge();
  } finally {
    writeFileSync(file, original);
  }
  if (verdict !== 'survived') killed += 1;
  else survivors.push(mutant);
  console.log(`${mutant.id}: ${verdict} — ${mutant.why}`);
}
run('cmake', ['--build', '--preset', 'dev']);
const rate = chosen.length ? ((100 * killed) / chosen.length).toFixed(1) : '0';
console.log(`\n${killed} of ${chosen.length} killed (${rate} %)`);
for (const mutant of survivors) console.log(`  survived: ${mutant.id} (${mutant.file}) — ${mutant.why}`);
process.exitCode = survivors.length ? 1 : 0;
