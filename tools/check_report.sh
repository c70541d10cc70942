# Sourced by the shell check and test scripts: a PASS or FAIL line per check, and the
# closing "N passed, N failed" that tools/run_all_tests.sh and CI read.
passed=0
failed=0
check() {  # check STATUS MESSAGE [DETAIL]
    if [[ $1 -eq 0 ]]; then
        echo "PASS: $2"
        passed=$((passed + 1))
    else
        echo "FAIL: $2${3:+ -- $3}"
        failed=$((failed + 1))
    fi
}
finish() {  # prints the counts and exits, non-zero if a check failed
    echo "$passed passed, $failed failed"
    [[ $failed -eq 0 ]]
    exit
}
